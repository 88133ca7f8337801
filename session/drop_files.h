// Drop files: the caller record a BBS writes, read by line number into CallerLines and
// converted into the common slot layout.
#pragma once

#include <string>
#include <vector>

void ReadDropLines();
// The file's lines into CallerLines as ReadDropLines keeps them (blanks off, cut short, the first
// 60); returns how many.
int StoreDropLines(const std::vector<std::string>& lines);
// DetectDropFile's converting half: the kind told from DropPath (0: none the door reads, 1
// SFDOORS.DAT, 2 CALLINFO.BBS, 3 DOOR.SYS, 4 DOOR32.SYS), the lines into the common layout.
int ConvertDropLines();
// The kinds the door reads, in words.
std::string DropKindsRead();
void DetectDropFile();
void ConvertDoorSys();
void ConvertCallInfo();
void ConvertDoor32Sys();
