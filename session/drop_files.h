// Drop files: the caller record a BBS writes, read by line number into CallerLines and
// converted into the common slot layout.
#pragma once

void ReadDropLines();
void DetectDropFile();
void ConvertDoorSys();
void ConvertCallInfo();
void ConvertDoor32Sys();
