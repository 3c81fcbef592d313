# The README's window section quotes apps/host_example/main.cpp whole: fails when the two differ.
file(READ ${README} readme)
file(READ ${HOST_SOURCE} host)
string(FIND "${readme}" "```cpp\n${host}```" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not quote ${HOST_SOURCE} as it is: copy the file into its cpp block")
endif()
