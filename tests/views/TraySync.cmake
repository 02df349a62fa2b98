velmora_add_test(NAME test_tray_title_sync SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tray_title_sync.cpp LIBS velmora_tray_sync)
velmora_add_test(NAME test_tray_session_sync SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_tray_session_sync.cpp LIBS velmora_tray_sync)
