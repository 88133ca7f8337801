// StartSession: the caller record to an open line, a time limit and the status line.
#pragma once

void StartSession(float& localOnly);
void SetEndTime();
