// The door's entry: the whole command line is the drop file's path, or LOCAL.
#include <string>

#include "session/start_session.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  RunDoor(commandLine);
}
