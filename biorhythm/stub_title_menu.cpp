// Placeholder until the application lands.
#include "biorhythm/title_menu.h"
#include <cstdlib>
void TitleScreen() {}
void MainMenu() { std::exit(0); }
void ShowInstructions() {}
void MenuIndent() {}
