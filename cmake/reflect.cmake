# Reflection tables, generated per source folder by tools/reflect (see src/core/reflect.h).
#
#   orrin_reflect(TARGET NAME name DIR dir ROOT include-root [REACH all|public|none] [HOOKS on|off])
#     Reads every header under DIR at build time and adds the tables to TARGET. ROOT is the include root that the
#     tables' #include lines are relative to. REACH is how far scripts reach into the folder's classes, HOOKS
#     whether its object classes have hook slots; a class overrides either with REACH_NONE/REACH_PUBLIC/REACH_ALL
#     or HOOKABLE/NO_HOOKS before its name. The defaults: the layers under the client (core, engine, bridge) show
#     their public members and have no hook slots, as do base/, script/ and resources/ for reach; every other
#     folder shows all its members and has hook slots.
#
# The tables are regenerated when a header they were made from or a .cpp of the folder changes (a depfile lists
# every header the folder includes), and rewritten only when their text changes, so nothing recompiles for nothing.

set(ORRIN_REFLECT_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with the libclang module (python3-clang-16)")
set(ORRIN_REFLECT_TOOL ${CMAKE_SOURCE_DIR}/tools/reflect/reflect.py)
file(GLOB ORRIN_REFLECT_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/reflect/*.py)

# Folders whose members that cannot be bound are left out with a warning instead of failing the build. None: an
# unbindable reachable member is an error that names it. A plain variable, so that no stale cache entry keeps one.
set(ORRIN_REFLECT_LENIENT "")

set(ORRIN_REFLECT_PUBLIC_FOLDERS core engine bridge base script resources)
set(ORRIN_REFLECT_UNHOOKED_FOLDERS core engine bridge)

function(orrin_reflect target)
  cmake_parse_arguments(ARG "" "NAME;DIR;ROOT;REACH;HOOKS" "" ${ARGN})
  # "off" is false to CMake, so test for an absent value, not a false one.
  if(NOT DEFINED ARG_REACH)
    set(ARG_REACH all)
    if(ARG_NAME IN_LIST ORRIN_REFLECT_PUBLIC_FOLDERS)
      set(ARG_REACH public)
    endif()
  endif()
  if(NOT DEFINED ARG_HOOKS)
    set(ARG_HOOKS on)
    if(ARG_NAME IN_LIST ORRIN_REFLECT_UNHOOKED_FOLDERS)
      set(ARG_HOOKS off)
    endif()
  endif()
  set(lenient)
  if(ARG_NAME IN_LIST ORRIN_REFLECT_LENIENT)
    set(lenient --lenient)
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${ARG_DIR}/*.h ${ARG_DIR}/*.cpp)
  set(tables ${CMAKE_CURRENT_BINARY_DIR}/reflected/${ARG_NAME}_tables.cpp)
  # Ninja restats the output: when the generator leaves it as it was, nothing that depends on it runs again.
  add_custom_command(
    OUTPUT ${tables}
    COMMAND ${ORRIN_REFLECT_PYTHON} ${ORRIN_REFLECT_TOOL} --folder ${ARG_NAME} --dir ${ARG_DIR} --root ${ARG_ROOT}
            --include ${CMAKE_SOURCE_DIR}/src --reach ${ARG_REACH} --hooks ${ARG_HOOKS} --output ${tables}
            --depfile ${tables}.d ${lenient}
    DEPENDS ${inputs} ${ORRIN_REFLECT_TOOL_SOURCES}
    DEPFILE ${tables}.d
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Reflecting ${ARG_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE ${tables})
endfunction()
