# Writes the menu entry at install time, when the final prefix is known:
# it starts the launcher by its absolute path, since a desktop session's
# PATH may lack the install's bin directory (~/.local/bin, for one).
# Set by install(CODE): NUMBENCH_BINDIR, NUMBENCH_DESKTOP_TEMPLATE, NUMBENCH_DESKTOP_FILE.
set(launcher "${NUMBENCH_BINDIR}/numbench")
if(NOT IS_ABSOLUTE "${launcher}")
  set(launcher "${CMAKE_INSTALL_PREFIX}/${launcher}")
endif()
# A quoted Exec argument escapes \ " ` $ with a backslash, and the value's own
# string escaping doubles every backslash once more; % is the field code sign.
string(REPLACE "\\" "\\\\\\\\" launcher "${launcher}")
foreach(sign "\"" "`" "$")
  string(REPLACE "${sign}" "\\\\${sign}" launcher "${launcher}")
endforeach()
string(REPLACE "%" "%%" launcher "${launcher}")
set(NUMBENCH_DESKTOP_EXEC "\"${launcher}\"")
configure_file("${NUMBENCH_DESKTOP_TEMPLATE}" "${NUMBENCH_DESKTOP_FILE}" @ONLY)
