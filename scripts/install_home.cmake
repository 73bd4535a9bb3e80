# Run by `cmake --install`: the directories of the product home with their
# owners and modes, which install(TARGETS) and install(FILES) cannot give.
set(home "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(closed_dirs bin spool send)                     # root's alone, 0755
set(open_dirs send/data send/status send/log tmp)   # every user's, 1777
list(TRANSFORM closed_dirs PREPEND "${home}/" OUTPUT_VARIABLE closed)
list(TRANSFORM open_dirs PREPEND "${home}/" OUTPUT_VARIABLE open)
file(MAKE_DIRECTORY ${closed} ${open})

# Installed by root, everything is root's; a packager without root rights
# (DESTDIR, fakeroot) gets the owners from the package instead.
execute_process(COMMAND id -u OUTPUT_VARIABLE euid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(euid STREQUAL "0")
  execute_process(COMMAND chown root:root "${home}" ${closed} ${open} COMMAND_ERROR_IS_FATAL ANY)
  foreach(program ${VL_SETUID_PROGRAMS})
    if(EXISTS "${home}/bin/${program}")
      # chown clears the setuid bit, so the mode is set again after it.
      execute_process(COMMAND chown root:root "${home}/bin/${program}" COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND chmod 4755 "${home}/bin/${program}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
endif()
execute_process(COMMAND chmod 0755 "${home}" ${closed} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND chmod 1777 ${open} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Product home: ${home} (bin, spool 0755; send/data, send/status, send/log, tmp 1777)")

if(VL_INSTALL_VOSTREL)
  file(WRITE "$ENV{DESTDIR}/etc/Vostrel" "${CMAKE_INSTALL_PREFIX}\n")
  execute_process(COMMAND chmod 0644 "$ENV{DESTDIR}/etc/Vostrel" COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "Installing: $ENV{DESTDIR}/etc/Vostrel")
endif()
