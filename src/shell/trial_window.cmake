# The trial-run window: the program run on the virtual terminal, with the
# running item shown in the machine's picture.
target_sources(qvt_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/trial_window.cpp ${CMAKE_CURRENT_LIST_DIR}/trial_window.h)
target_link_libraries(qvt_shell PUBLIC qvt_editor qvt_label_preview qvt_paint)
target_sources(qvt_shell PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/trial_launcher.cpp ${CMAKE_CURRENT_LIST_DIR}/trial_launcher.h)
