# Lays the Firebird runtime out as fb464/ beside a target's executable:
#   fb464/lib/libfbclient.so*, fb464/plugins/libEngine13.so, fb464/firebird.msg,
#   firebird.conf, plugins.conf, intl/, tzdata/
# The client finds its root from its own location, so no FIREBIRD variable
# is needed and the working directory does not matter.

set(NUMBENCH_FIREBIRD_INCLUDE "${NUMBENCH_FIREBIRD_ROOT}/include")

# Stages the runtime beside `target` (in the current binary directory) and
# makes the target depend on it.
function(numbench_stage_firebird_runtime target)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  if(NOT EXISTS "${NUMBENCH_FIREBIRD_ROOT}/.complete")
    message(FATAL_ERROR "No Firebird runtime at ${NUMBENCH_FIREBIRD_ROOT}; run scripts/setup.sh first")
  endif()
  set(stamp "${dir}/fb464/.staged")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}/fb464"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${NUMBENCH_FIREBIRD_ROOT}/lib" "${dir}/fb464/lib"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${NUMBENCH_FIREBIRD_ROOT}/plugins" "${dir}/fb464/plugins"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${NUMBENCH_FIREBIRD_ROOT}/intl" "${dir}/fb464/intl"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${NUMBENCH_FIREBIRD_ROOT}/tzdata" "${dir}/fb464/tzdata"
    COMMAND ${CMAKE_COMMAND} -E copy "${NUMBENCH_FIREBIRD_ROOT}/firebird.msg"
            "${NUMBENCH_FIREBIRD_ROOT}/firebird.conf" "${NUMBENCH_FIREBIRD_ROOT}/plugins.conf" "${dir}/fb464/"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS "${NUMBENCH_FIREBIRD_ROOT}/.complete"
    COMMENT "Laying out the Firebird runtime in ${dir}/fb464")
  add_custom_target(${target}_fb464 DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_fb464)
endfunction()
