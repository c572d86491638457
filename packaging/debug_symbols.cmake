# Run by CPack on the files it has staged for the .deb, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): strips the program as Debian's dh_strip does and
# moves its debug info to coderain-dbgsym_VERSION_ARCH.ddeb beside the .deb,
# under /usr/lib/debug/.build-id/, where gdb looks for it by the program's
# build id. CPack's own debug package (CMake 3.25) lists the paths of this
# build's staging folder in its md5sums and ships no copyright file.

set(package ${CPACK_PACKAGE_NAME})
set(version ${CPACK_PACKAGE_VERSION})
set(program ${CPACK_TEMPORARY_DIRECTORY}/usr/bin/${package})
set(tree ${CPACK_TOPLEVEL_DIRECTORY}/${package}-dbgsym)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "${ARGN}: ${output}")
  endif()
endfunction()

execute_process(COMMAND env LC_ALL=C readelf -n ${program} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${program} has no build id")
endif()
set(build_id ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
set(debug_file usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)

file(REMOVE_RECURSE ${tree})
file(MAKE_DIRECTORY ${tree}/DEBIAN ${tree}/usr/share/doc)
get_filename_component(debug_folder ${tree}/${debug_file} DIRECTORY)
file(MAKE_DIRECTORY ${debug_folder})
run(objcopy --only-keep-debug --compress-debug-sections ${program} ${tree}/${debug_file})
file(CHMOD ${tree}/${debug_file} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The compiler's name and the linker's notes are of no use to the program.
run(strip --remove-section=.comment --remove-section=.note ${program})
run(objcopy --add-gnu-debuglink=${tree}/${debug_file} ${program})
# Debian's debug packages share their package's documentation folder.
file(CREATE_LINK ${package} ${tree}/usr/share/doc/${package}-dbgsym SYMBOLIC)

file(MD5 ${tree}/${debug_file} debug_md5)
file(WRITE ${tree}/DEBIAN/md5sums "${debug_md5}  ${debug_file}\n")
file(SIZE ${tree}/${debug_file} debug_size)
math(EXPR installed_kib "(${debug_size} + 1023) / 1024")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${tree}/DEBIAN/control "Package: ${package}-dbgsym
Source: ${package}
Version: ${version}
Auto-Built-Package: debug-symbols
Architecture: ${arch}
Maintainer: ${CPACK_PACKAGE_CONTACT}
Installed-Size: ${installed_kib}
Depends: ${package} (= ${version})
Section: debug
Priority: optional
Description: debug symbols for ${package}
Build-Ids: ${build_id}
")

# dpkg-deb sorts the files, and takes every time stamp from SOURCE_DATE_EPOCH
# when it is set, so the package is the same on every build of one commit.
run(dpkg-deb --root-owner-group --build ${tree}
    ${CPACK_PACKAGE_DIRECTORY}/${package}-dbgsym_${version}_${arch}.ddeb)
