# Run by `cmake --install`: the directories of the product home with their
# owners and modes, which install(TARGETS) and install(FILES) cannot give.
#
# Installing again (an upgrade) keeps what the administrator made of the
# home: the example files are written only where no file exists, an existing
# directory or program keeps its group and every permission bit the
# administrator took away (its mode becomes the old mode with the bits of the
# new one only), and queue, jobs and logs are never touched.
set(home "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(closed_dirs . bin spool send send/status send/log tmp)  # root's alone, 0755
set(open_dirs send/data)                                   # every user's data files, 1777

execute_process(COMMAND id -u OUTPUT_VARIABLE euid OUTPUT_STRIP_TRAILING_WHITESPACE)

# The mode of an existing path in octal digits, or "" when there is none.
function(vl_mode_of path out)
  set(mode "")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    execute_process(COMMAND stat -c %a "${path}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(${out} "${mode}" PARENT_SCOPE)
endfunction()

# An octal mode ("1777", "755") as a number.
function(vl_octal text out)
  set(value 0)
  string(LENGTH "${text}" n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${text}" ${i} 1 digit)
    math(EXPR value "${value} * 8 + ${digit}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# `wanted` with only the bits that `old` has too, as four octal digits.
function(vl_narrowed wanted old out)
  vl_octal("${wanted}" w)
  vl_octal("${old}" o)
  math(EXPR m "${w} & ${o}")
  set(digits "")
  foreach(shift 9 6 3 0)
    math(EXPR d "(${m} >> ${shift}) & 7")
    string(APPEND digits "${d}")
  endforeach()
  set(${out} "${digits}" PARENT_SCOPE)
endfunction()

# Lays out one path: owner root (group kept when it existed), and `wanted`
# when it is new, else `wanted` narrowed by what the administrator left.
function(vl_lay_out path wanted old)
  set(mode "${wanted}")
  if(NOT old STREQUAL "")
    vl_narrowed("${wanted}" "${old}" mode)
  endif()
  if(euid STREQUAL "0")
    if(old STREQUAL "")
      execute_process(COMMAND chown root:root "${path}" COMMAND_ERROR_IS_FATAL ANY)
    else()
      execute_process(COMMAND chown root "${path}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
  # chown clears a setuid bit, so the mode is set after it.
  execute_process(COMMAND chmod "${mode}" "${path}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(dir ${closed_dirs} ${open_dirs})
  vl_mode_of("${home}/${dir}" old)
  file(MAKE_DIRECTORY "${home}/${dir}")
  # Installed by root, everything is root's; a packager without root rights
  # (DESTDIR, fakeroot) gets the owners from the package instead.
  list(FIND open_dirs "${dir}" open)
  if(open GREATER -1)
    vl_lay_out("${home}/${dir}" 1777 "${old}")
  else()
    vl_lay_out("${home}/${dir}" 0755 "${old}")
  endif()
endforeach()

foreach(program ${VL_SETUID_PROGRAMS})
  if(EXISTS "${home}/bin/${program}")
    vl_lay_out("${home}/bin/${program}" 4755 "${VL_OLD_MODE_${program}}")
  endif()
endforeach()
foreach(program ${VL_OTHER_PROGRAMS})
  if(EXISTS "${home}/bin/${program}" AND NOT VL_OLD_MODE_${program} STREQUAL "")
    vl_lay_out("${home}/bin/${program}" 0755 "${VL_OLD_MODE_${program}}")
  endif()
endforeach()

# The examples, only where the administrator has no file yet.
foreach(name ${VL_HOME_EXAMPLES})
  if(EXISTS "${home}/${name}" OR IS_SYMLINK "${home}/${name}")
    message(STATUS "Keeping: ${home}/${name}")
  else()
    message(STATUS "Installing: ${home}/${name}")
    get_filename_component(dir "${home}/${name}" DIRECTORY)
    file(COPY "${VL_HOME_SOURCE}/${name}" DESTINATION "${dir}"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    if(euid STREQUAL "0")
      execute_process(COMMAND chown root:root "${dir}" "${home}/${name}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
endforeach()

# The named pipe to the receiving daemon: root's, and no one else may read or
# write it (the administrator may give it to the daemon's group, 0660).
set(pipe "${home}/_vlpipe")
vl_mode_of("${pipe}" old)
if(NOT old STREQUAL "")
  execute_process(COMMAND stat -c %F "${pipe}" OUTPUT_VARIABLE kind OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT kind STREQUAL "fifo")
    message(FATAL_ERROR "${pipe} exists and is no named pipe (${kind}); remove it and install again")
  endif()
else()
  execute_process(COMMAND mkfifo -m 0600 "${pipe}" COMMAND_ERROR_IS_FATAL ANY)
endif()
vl_lay_out("${pipe}" 0660 "${old}")
if(old STREQUAL "")
  execute_process(COMMAND chmod 0600 "${pipe}" COMMAND_ERROR_IS_FATAL ANY)
endif()

message(STATUS "Product home: ${home} (bin, spool, send/status, send/log, tmp 0755; send/data 1777; _vlpipe 0600)")

if(VL_INSTALL_VOSTREL)
  file(WRITE "$ENV{DESTDIR}/etc/Vostrel" "${CMAKE_INSTALL_PREFIX}\n")
  execute_process(COMMAND chmod 0644 "$ENV{DESTDIR}/etc/Vostrel" COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "Installing: $ENV{DESTDIR}/etc/Vostrel")
endif()
