# Test files that do not build for Windows, with the reason. Paths are matched as regexes.
set(LINUX_ONLY_TESTS
  # They start the stand-in, a Linux program (the Windows peer is tools/win-test-server).
  "/tests/hid/hid_standin_test\\.cpp$"
  "/tests/link/standin_integration_test\\.cpp$"
  "/tests/saitek/saitek_standin_test\\.cpp$"
  "/tests/vri/vri_standin_test\\.cpp$"
  "/tests/app/ui/main_window_standin_test\\.cpp$"
  "/tests/console/ui/console_standin_test\\.cpp$"
  # The journeys' GUI probe serves a Unix socket.
  "/tests/app/ui/gui_probe_test\\.cpp$"
  # The local-socket transport and its endpoint folder; tests/win/ipc_win_test.cpp is the
  # Windows transport's counterpart.
  "/tests/link/fpc_user_test\\.cpp$"
  "/tests/link/ipc_endpoint_test\\.cpp$"
  # hidraw; tests/win/hid_win_test.cpp enumerates the Windows devices.
  "/tests/platform/hidraw_controller_test\\.cpp$"
  # Desktop entries and mimeapps.list; tests/win/file_association_win_test.cpp uses the registry.
  "/tests/platform/file_association_test\\.cpp$"
  # A child process killed in the middle of a save: fork and signals.
  "/tests/util/save_faults_test\\.cpp$"
  # Named pipes and symbolic links stand in for unreadable files and linked module folders.
  "/tests/maintenance/backup_restore_test\\.cpp$"
)
