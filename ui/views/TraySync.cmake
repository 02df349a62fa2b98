# The two tray synchronisers: plain C++ over the stores and the host commands.
add_library(velmora_tray_sync STATIC
    ${CMAKE_CURRENT_LIST_DIR}/TrayTitleSync.cpp ${CMAKE_CURRENT_LIST_DIR}/TrayTitleSync.h
    ${CMAKE_CURRENT_LIST_DIR}/TraySessionSync.cpp ${CMAKE_CURRENT_LIST_DIR}/TraySessionSync.h
)
velmora_warnings(velmora_tray_sync)
velmora_publish_headers(velmora_tray_sync)
target_link_libraries(velmora_tray_sync PUBLIC velmora_core velmora_session velmora_host_command)
