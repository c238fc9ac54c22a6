# Writes the manual page of wendrel-cli, as the program writes it from its option rows.
#   cmake -DPROGRAM=build/wendrel-cli -DOUT=build/wendrel-cli.1 -P man_page.cmake
# The sanitizer build's program runs here too; what Qt keeps until exit is no leak of ours.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND "${PROGRAM}" --man OUTPUT_FILE "${OUT}.new" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.new")
  message(FATAL_ERROR "man_page: ${PROGRAM} --man failed: ${status}")
endif()
file(RENAME "${OUT}.new" "${OUT}")
