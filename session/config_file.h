// TRIWAVES.cfg: KEY=value lines read once at start-up; ends by calling StartSession.
#pragma once

#include <string>

void ReadConfig();
// The rules alone, for one line of the file: true when it is a setting (key and value formed).
bool ParseConfigLine(const std::string& line, std::string& key, std::string& value);
// ReadConfig's reading half: reads ConfigPath (created empty when missing), stores the known
// keys; returns the number of setting lines (unknown keys included).
int ReadConfigSettings();
