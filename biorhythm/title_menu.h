// The title screen, the main menu (the door's main loop) and the paged instructions.
#pragma once

void TitleScreen();
[[noreturn]] void MainMenu();
void ShowInstructions();
void MenuIndent();
