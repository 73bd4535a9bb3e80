# Run by `cmake --install`: the directories of the product home with their
# owners and modes, which install(TARGETS) and install(FILES) cannot give.
#
# Installing again (an upgrade) keeps what the administrator made of the
# home: the example files are written only where no file exists, an existing
# directory or program keeps its group and every permission bit the
# administrator took away (its mode becomes the old mode with the bits of the
# new one only), and queue, jobs and logs are never touched. A directory the
# administrator moved elsewhere behind a symbolic link is laid out where the
# link points, from the mode it has there.
set(home "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(closed_dirs . bin spool send send/status send/log tmp)  # root's alone, 0755
set(open_dirs send/data)                                   # every user's data files, 1777
# Root's programs alone write here; an older layout left them open to all.
set(swept_dirs send/status send/log tmp)

execute_process(COMMAND id -u OUTPUT_VARIABLE euid OUTPUT_STRIP_TRAILING_WHITESPACE)

# The mode of an existing path in octal digits, or "" when there is none. A
# link is followed: chmod and chown change what it points to, so that is what
# the new mode is narrowed by.
function(vl_mode_of path out)
  set(mode "")
  if(EXISTS "${path}")
    execute_process(COMMAND stat -L -c %a "${path}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(${out} "${mode}" PARENT_SCOPE)
endfunction()

# The group id of an existing path (a link followed).
function(vl_group_of path out)
  execute_process(COMMAND stat -L -c %g "${path}" OUTPUT_VARIABLE group OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} "${group}" PARENT_SCOPE)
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

# Lays out one path: owner root, group `group` (root when empty), and
# `wanted` when it is new (`old` empty), else `wanted` narrowed by what the
# administrator left.
function(vl_lay_out path wanted old group)
  set(mode "${wanted}")
  if(NOT old STREQUAL "")
    vl_narrowed("${wanted}" "${old}" mode)
  endif()
  if(group STREQUAL "")
    set(group 0)
  endif()
  if(euid STREQUAL "0")
    execute_process(COMMAND chown "0:${group}" "${path}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  # chown clears a setuid bit, so the mode is set after it.
  execute_process(COMMAND chmod "${mode}" "${path}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

foreach(dir ${closed_dirs} ${open_dirs})
  set(path "${home}/${dir}")
  if(IS_SYMLINK "${path}")
    if(NOT IS_DIRECTORY "${path}")
      message(FATAL_ERROR "${path} is a symbolic link to no directory; make its directory and install again")
    endif()
    file(REAL_PATH "${path}" real)
    message(STATUS "Following the link: ${path} -> ${real}")
  endif()
  vl_mode_of("${path}" old)
  set(group "")
  if(NOT old STREQUAL "")
    vl_group_of("${path}" group)
  endif()
  file(MAKE_DIRECTORY "${path}")
  # Installed by root, everything is root's; a packager without root rights
  # (DESTDIR, fakeroot) gets the owners from the package instead.
  list(FIND open_dirs "${dir}" open)
  if(open GREATER -1)
    vl_lay_out("${path}" 1777 "${old}" "${group}")
  else()
    vl_lay_out("${path}" 0755 "${old}" "${group}")
  endif()
  list(FIND swept_dirs "${dir}" swept)
  vl_octal("0${old}" old_bits)
  math(EXPR open_to_others "${old_bits} & 0x12")  # group or others may write (022)
  if(swept GREATER -1 AND open_to_others GREATER 0 AND euid STREQUAL "0")
    list(APPEND opened_dirs "${dir}")
  endif()
endforeach()

# What users planted while the layout let them write beside root's programs
# would keep blocking the jobs whose names it took.
if(opened_dirs)
  string(TIMESTAMP stamp "%Y%m%d-%H%M%S" UTC)
  execute_process(COMMAND bash "${VL_SCRIPTS_SOURCE}/set_aside_foreign.sh" "${home}" "setaside/${stamp}" ${opened_dirs}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

# A replaced program is a new file: the group and mode of the one it
# replaces are given to it again.
foreach(program ${VL_SETUID_PROGRAMS})
  if(EXISTS "${home}/bin/${program}")
    vl_lay_out("${home}/bin/${program}" 4755 "${VL_OLD_MODE_${program}}" "${VL_OLD_GROUP_${program}}")
  endif()
endforeach()
foreach(program ${VL_OTHER_PROGRAMS})
  if(EXISTS "${home}/bin/${program}" AND NOT VL_OLD_MODE_${program} STREQUAL "")
    vl_lay_out("${home}/bin/${program}" 0755 "${VL_OLD_MODE_${program}}" "${VL_OLD_GROUP_${program}}")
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

# The named pipe to the receiving daemon: root:root 0600, no one else may
# read or write it. The administrator may give it to the daemon's group,
# 0660: a pipe whose group may read and write it, and others nothing, is
# taken for that choice and kept. Anything else (an older sender made it
# 0644 with its caller's group) becomes root's alone.
set(pipe "${home}/_vlpipe")
set(old "")
if(EXISTS "${pipe}" OR IS_SYMLINK "${pipe}")
  execute_process(COMMAND stat -c "%F;%a;%g" "${pipe}" OUTPUT_VARIABLE seen OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(GET seen 0 kind)
  if(NOT kind STREQUAL "fifo")
    message(FATAL_ERROR "${pipe} exists and is no named pipe (${kind}); remove it and install again")
  endif()
  list(GET seen 1 old)
  list(GET seen 2 group)
else()
  execute_process(COMMAND mkfifo -m 0600 "${pipe}" COMMAND_ERROR_IS_FATAL ANY)
endif()
vl_octal("0${old}" old_bits)
math(EXPR shared "${old_bits} & 0x37")  # the group's and others' bits (067)
if(shared EQUAL 0x30)  # the group reads and writes, others nothing (060)
  vl_lay_out("${pipe}" 0660 "${old}" "${group}")
else()
  vl_lay_out("${pipe}" 0600 "${old}" "")
endif()

message(STATUS "Product home: ${home} (bin, spool, send/status, send/log, tmp 0755; send/data 1777; _vlpipe 0600)")

if(VL_INSTALL_VOSTREL)
  file(WRITE "$ENV{DESTDIR}/etc/Vostrel" "${CMAKE_INSTALL_PREFIX}\n")
  execute_process(COMMAND chmod 0644 "$ENV{DESTDIR}/etc/Vostrel" COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "Installing: $ENV{DESTDIR}/etc/Vostrel")
endif()
