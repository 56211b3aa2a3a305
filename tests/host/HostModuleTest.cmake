file(REAL_PATH "${BUNDLE}" BUNDLE)
execute_process(COMMAND "${HOST}" factory "${BUNDLE}" RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message("${out}")
