// A test screen that shows the platform at work: the sixteen colours, both
// fonts, aligned text and console text. Drawn by the window demo and compared
// with a golden image by the tests.
#pragma once

void drawTestScreen();
