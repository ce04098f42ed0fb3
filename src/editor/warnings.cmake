# The warning markers drawn over a machine's picture.
target_sources(qvt_editor PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/warning_markers.cpp ${CMAKE_CURRENT_LIST_DIR}/warning_markers.h)
target_link_libraries(qvt_editor PUBLIC qvt_program_warnings)
