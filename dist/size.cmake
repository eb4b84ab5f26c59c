# Prints the distribution folder's files and total size.
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
set(total 0)
foreach(f ${files})
  file(SIZE ${DIR}/${f} s)
  math(EXPR total "${total} + ${s}")
endforeach()
list(LENGTH files n)
message(STATUS "dist: ${n} files, ${total} bytes in ${DIR}")
