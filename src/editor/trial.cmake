# The trial run without widgets: the session that drives the virtual terminal
# for the trial-run window, and the machine pictures with the run's marks.
target_sources(qvt_editor PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/trial_session.cpp ${CMAKE_CURRENT_LIST_DIR}/trial_session.h
    ${CMAKE_CURRENT_LIST_DIR}/trial_picture.cpp ${CMAKE_CURRENT_LIST_DIR}/trial_picture.h)
target_link_libraries(qvt_editor PUBLIC qvt_terminal)
