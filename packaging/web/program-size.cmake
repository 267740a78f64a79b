# SPDX-License-Identifier: MIT
# page.js from page.js.in (IN, OUT) with the size of the program (PROGRAM, its .wasm) in bytes:
#   cmake -D IN=… -D OUT=… -D PROGRAM=… -P program-size.cmake
file(SIZE "${PROGRAM}" size)
file(READ "${IN}" text)
string(REPLACE "@cell_program_size@" "${size}" text "${text}")
file(WRITE "${OUT}" "${text}")
