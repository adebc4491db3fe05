# Run at build time: the telephony layers must not reach the window toolkit. The targets there
# link Qt Core (and Network) only; this also refuses a header path that would slip past that.
# app/core and app/station stand without a window too (the headless program and its core), and
# so does app/mqtt.
file(GLOB_RECURSE sources ${ROOT}/telephony/*.h ${ROOT}/telephony/*.cpp ${ROOT}/app/core/*.h
     ${ROOT}/app/core/*.cpp ${ROOT}/app/station/*.h ${ROOT}/app/station/*.cpp
     ${ROOT}/app/mqtt/*.h ${ROOT}/app/mqtt/*.cpp)
foreach(f ${sources})
    file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*[<\"](QtWidgets|QtGui|QtPrintSupport|QWidget|QDialog|QMessageBox|QApplication|QPrinter)")
    if(hits)
        message(FATAL_ERROR "${f}: this layer may not include the window toolkit: ${hits}")
    endif()
endforeach()
file(WRITE ${STAMP} "ok\n")
