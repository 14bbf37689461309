# Fails unless README holds the whole text of EXAMPLE, so that the example the
# README shows is the one that is built and run.
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
string(FIND "${readme}" "${example}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} does not hold ${EXAMPLE} as it stands; copy it in again")
endif()
