# Writes DIR/Setup.manifest: one line for every other file in the
# distribution folder, "<SHA-256> <size> <name>", the name relative to the
# folder with backslashes, sorted. The engine checks each file it copies
# from the folder against it.
file(GLOB_RECURSE files RELATIVE ${DIR} ${DIR}/*)
list(REMOVE_ITEM files Setup.manifest)
list(SORT files)
set(text "# every file of this distribution: SHA-256, size in bytes, name\n")
foreach(f ${files})
  file(SHA256 ${DIR}/${f} hash)
  file(SIZE ${DIR}/${f} size)
  string(REPLACE "/" "\\" name "${f}")
  string(APPEND text "${hash} ${size} ${name}\n")
endforeach()
file(WRITE ${DIR}/Setup.manifest "${text}")
