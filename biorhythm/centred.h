// A text centred on the 79-column line: the indent, then the text in its colour.
#pragma once

#include <string>

void PrintCentred(const std::string& text, void (*print)(std::string&));
