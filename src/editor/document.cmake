# The document of one open machine: its items, selection and undo stack; and
# the editor of its picture, the mouse and keyboard rules.
target_sources(qvt_editor PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/machine_document.cpp ${CMAKE_CURRENT_LIST_DIR}/machine_document.h
    ${CMAKE_CURRENT_LIST_DIR}/machine_editor.cpp ${CMAKE_CURRENT_LIST_DIR}/machine_editor.h)
target_link_libraries(qvt_editor PUBLIC qvt_compiler qvt_undo)
