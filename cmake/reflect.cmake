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
# What one run of the generator writes, under reflected/ in the build folder: NAME/<header>.cpp, the tables of each
# header (named as the header is under DIR, with .cpp for .h); NAME.cpp, the registration of them all; NAME.txt, the
# index of the folder's script surface; and NAME.hooks.json, what the hook checks need to know of the headers (the
# methods that must begin with a HOOK, the folder's classes). It reads headers only, and is repeated when one that
# it read changes (a depfile lists every header the folder includes); each file is rewritten only when its text
# changes, so an edit recompiles the units of the headers it touched and nothing else.
#
# The generator waits for nothing: its commands are emitted from the top directory, by targets of their own that
# depend on no library (a command attached to a library would wait for every library that one links). The library
# compiles the units it is given; its own sources do not wait for them either.
#
# The hook checks of the folder's files, .cpp and headers (tools/reflect/check.py: each method of a hookable class
# begins with its HOOK, and what must not throw opens HookErrorsLogged before it can reach a hook), are a command of
# their own. It reads the folder's files with a tokenizer, and from NAME.hooks.json what the headers require, so a
# .cpp edit reruns it (a fraction of a second) and never the generator. It writes NAME.checked when the checks pass,
# and leaves it as it is when it is there already, so that a rerun that passes relinks nothing.
#
# The check also reads the HOOK lines of the folders that the folder includes from, to know which calls reach a hook,
# but their files are not its inputs: a hook added there is seen at this folder's next check, and always by a build
# from scratch such as CI's. Naming them would rerun some twenty checks at every edit of a core or engine .cpp.
#
# Where the check hangs: NAME.checked is a dependency of linking, and of nothing else. It is an INTERFACE_LINK_DEPENDS
# of the folder's library (LINK_DEPENDS when TARGET is a program), which CMake passes on to every program that links
# the library, directly or through another: a fault fails `--target test_battle`, the client and the default target
# alike, while the compiles go on. The checks' targets are in ALL as well, so that the default target checks a folder
# that no program links. An order-only dependency of the library on its check would hold back every compile of the
# library, and of the libraries above it, until the check had run.

include_guard(GLOBAL)

set(ORRIN_REFLECT_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with the libclang module (python3-clang-16)")
set(ORRIN_REFLECT_TOOL ${CMAKE_SOURCE_DIR}/tools/reflect/reflect.py)
set(ORRIN_REFLECT_CHECK ${CMAKE_SOURCE_DIR}/tools/reflect/check.py)
# The code that each command runs, so that an edit of it reruns those commands alone: the check runs check.py,
# unwind_check.py, hook_check.py and output.py, the generator every module but the first two.
set(ORRIN_REFLECT_CHECK_SOURCES check.py unwind_check.py hook_check.py output.py)
list(TRANSFORM ORRIN_REFLECT_CHECK_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/tools/reflect/)
file(GLOB ORRIN_REFLECT_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/reflect/*.py)
list(REMOVE_ITEM ORRIN_REFLECT_TOOL_SOURCES ${ORRIN_REFLECT_CHECK} ${CMAKE_SOURCE_DIR}/tools/reflect/unwind_check.py)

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

  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  set(out ${CMAKE_BINARY_DIR}/reflected/${ARG_NAME})
  set(units)
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH inside ${ARG_DIR} ${header})
    string(REGEX REPLACE "\\.h$" ".cpp" inside ${inside})
    list(APPEND units ${out}/${inside})
  endforeach()
  set(registration ${out}.cpp)
  set(index ${out}.txt)
  set(hooked ${out}.hooks.json)
  set(stamp ${out}.checked)

  set_source_files_properties(${registration} ${units} PROPERTIES GENERATED ON)
  target_sources(${target} PRIVATE ${registration} ${units})

  set(command
      ${ORRIN_REFLECT_PYTHON} ${ORRIN_REFLECT_TOOL} --folder ${ARG_NAME} --dir ${ARG_DIR} --root ${ARG_ROOT}
      --include ${CMAKE_SOURCE_DIR}/src --reach ${ARG_REACH} --hooks ${ARG_HOOKS} --units ${out}
      --registration ${registration} --index ${index} --hooked ${hooked} --depfile ${out}.d ${lenient})
  set(roots ${ARG_ROOT} ${CMAKE_SOURCE_DIR}/src)
  list(REMOVE_DUPLICATES roots)
  list(TRANSFORM roots PREPEND --include=)
  set(check
      ${ORRIN_REFLECT_PYTHON} ${ORRIN_REFLECT_CHECK} --folder ${ARG_NAME} --dir ${ARG_DIR} --hooked ${hooked}
      --stamp ${stamp} ${roots})
  set_property(GLOBAL APPEND PROPERTY ORRIN_REFLECTED ${ARG_NAME})
  set_property(GLOBAL PROPERTY ORRIN_REFLECTED_${ARG_NAME}_COMMAND "${command}")
  set_property(GLOBAL PROPERTY ORRIN_REFLECTED_${ARG_NAME}_OUTPUTS ${registration} ${units} ${index} ${hooked})
  set_property(GLOBAL PROPERTY ORRIN_REFLECTED_${ARG_NAME}_INPUTS ${headers})
  set_property(GLOBAL PROPERTY ORRIN_REFLECTED_${ARG_NAME}_CHECK "${check}")
  set_property(GLOBAL PROPERTY ORRIN_REFLECTED_${ARG_NAME}_CHECKED ${headers} ${sources} ${hooked})

  # The programs made of the folder link only once its check passed; nothing else waits for it.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${stamp})
  else()
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_DEPENDS ${stamp})
  endif()
endfunction()

# Emits the generator's command and the check of every folder that orrin_reflect was given, each under a target of
# its own in the top directory; called once, when the top directory's CMakeLists.txt has been read.
function(orrin_reflect_commands)
  get_property(names GLOBAL PROPERTY ORRIN_REFLECTED)
  foreach(name IN LISTS names)
    get_property(command GLOBAL PROPERTY ORRIN_REFLECTED_${name}_COMMAND)
    get_property(outputs GLOBAL PROPERTY ORRIN_REFLECTED_${name}_OUTPUTS)
    get_property(inputs GLOBAL PROPERTY ORRIN_REFLECTED_${name}_INPUTS)
    # Ninja restats the outputs: those the generator left as they were do not make anything rebuild.
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${command}
      DEPENDS ${inputs} ${ORRIN_REFLECT_TOOL_SOURCES}
      DEPFILE ${CMAKE_BINARY_DIR}/reflected/${name}.d
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      COMMENT "Reflecting ${name}"
      VERBATIM)
    add_custom_target(orrin_reflect_${name} DEPENDS ${outputs})

    get_property(check GLOBAL PROPERTY ORRIN_REFLECTED_${name}_CHECK)
    get_property(checked GLOBAL PROPERTY ORRIN_REFLECTED_${name}_CHECKED)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/reflected/${name}.checked
      COMMAND ${check}
      DEPENDS ${checked} ${ORRIN_REFLECT_CHECK_SOURCES}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      COMMENT "Checking the hooks of ${name}"
      VERBATIM)
    add_custom_target(orrin_check_${name} ALL DEPENDS ${CMAKE_BINARY_DIR}/reflected/${name}.checked)
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orrin_reflect_commands)
