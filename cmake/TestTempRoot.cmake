# cmake -DROOT=<folder> -P TestTempRoot.cmake
# Empties the tests' scratch root and makes it anew, open to every user as
# /tmp is (the permission tests act as the user nobody). Run before the
# tests, which clears what a run cut short left, and again after them.
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()
file(REMOVE_RECURSE "${ROOT}")
if(NOT REMOVE_ONLY)
  file(MAKE_DIRECTORY "${ROOT}")
  file(CHMOD "${ROOT}" DIRECTORY_PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE GROUP_EXECUTE
       WORLD_READ WORLD_WRITE WORLD_EXECUTE)
endif()
