# Run before each new link of the player (cmake -P): writes the build stamp source, twelve digits yyMMddHHmmss
# (UTC).
string(TIMESTAMP stamp "%y%m%d%H%M%S" UTC)
file(WRITE "${OUT}" "// Written before each link of the player by cmake/WriteBuildStamp.cmake.\nextern \"C\" const char* cp_build_stamp() { return \"${stamp}\"; }\n")
