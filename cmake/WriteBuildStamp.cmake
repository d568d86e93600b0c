# Run at every build (cmake -P): writes the build stamp source, twelve digits yyMMddHHmmss (UTC).
string(TIMESTAMP stamp "%y%m%d%H%M%S" UTC)
file(WRITE "${OUT}" "// Written at every build by cmake/WriteBuildStamp.cmake.\nextern \"C\" const char* cp_build_stamp() { return \"${stamp}\"; }\n")
