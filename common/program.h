// How a program starts its platform: the real window, keyboard, mouse and
// clock of the desktop. Tests start the headless host instead.
#pragma once

void startPlatform(const char* programName);
