# Autosave: the recovery copy kept in step with the windows' unsaved edits.
target_sources(qvt_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/autosave.cpp ${CMAKE_CURRENT_LIST_DIR}/autosave.h)
