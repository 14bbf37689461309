# Whether the Python module can be built: pybind11 and a Python with numpy,
# pandas and scikit-learn. Debian's /usr/bin/python3 is asked first (another
# python3 earlier on PATH often lacks Debian's modules), then the one FindPython
# finds. Sets GESECO_PYTHON (an option, ON when all is there, never under the
# sanitizers, whose runtime a plain interpreter does not load) and, when it is
# OFF, GESECO_PYTHON_WHY.
set(GESECO_PYTHON_WHY "")
if(GESECO_SANITIZE)
  set(GESECO_PYTHON_WHY "the Python module is not built with sanitizers (GESECO_SANITIZE)")
else()
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    execute_process(COMMAND /usr/bin/python3 -c "import numpy, pandas, sklearn"
                    RESULT_VARIABLE debian_python_lacks OUTPUT_QUIET ERROR_QUIET)
    if(debian_python_lacks EQUAL 0)
      set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module is built for")
    endif()
  endif()
  find_package(Python3 COMPONENTS Interpreter Development.Module)
  if(Python3_FOUND)
    find_package(pybind11 CONFIG QUIET)
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import numpy, pandas, sklearn"
                    RESULT_VARIABLE python_lacks OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT Python3_FOUND)
    set(GESECO_PYTHON_WHY "no Python 3 with its headers (python3-dev)")
  elseif(NOT pybind11_FOUND)
    set(GESECO_PYTHON_WHY "no pybind11 (pybind11-dev)")
  elseif(NOT python_lacks EQUAL 0)
    set(GESECO_PYTHON_WHY "${Python3_EXECUTABLE} lacks numpy, pandas or scikit-learn")
  endif()
endif()
if(GESECO_PYTHON_WHY STREQUAL "")
  option(GESECO_PYTHON "Build the Python module geseco and its tests" ON)
else()
  option(GESECO_PYTHON "Build the Python module geseco and its tests" OFF)
  if(GESECO_PYTHON)
    message(FATAL_ERROR "GESECO_PYTHON is ON, but ${GESECO_PYTHON_WHY}")
  endif()
  message(STATUS "The Python module is not built: ${GESECO_PYTHON_WHY}")
endif()
