# Runs lupdate over a copy of translations/vorkal_pl.ts and fails when the copy changed:
# a text was added to the code, changed or dropped without the translation file.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${SOURCE_DIR}/translations/vorkal_pl.ts DESTINATION ${WORK_DIR})
execute_process(COMMAND ${LUPDATE} -locations none -extensions cpp,h app cli config device firmware log serial
                        -ts ${WORK_DIR}/vorkal_pl.ts
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed:\n${output}")
endif()
file(READ ${SOURCE_DIR}/translations/vorkal_pl.ts before)
file(READ ${WORK_DIR}/vorkal_pl.ts after)
if(NOT before STREQUAL after)
  execute_process(COMMAND diff -u ${SOURCE_DIR}/translations/vorkal_pl.ts ${WORK_DIR}/vorkal_pl.ts OUTPUT_VARIABLE diff)
  message(FATAL_ERROR "translations/vorkal_pl.ts is not up to date with the sources "
                      "(cmake --build build --target lupdate, then translate what is new):\n${diff}")
endif()
