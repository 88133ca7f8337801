// The indent that centres a text on the title and menu screens' 79-column line.
#pragma once

#include <string>

// Prints, in bright white, the spaces that centre `text`; nothing for a text wider than the line.
void CentreIndent(const std::string& text);
