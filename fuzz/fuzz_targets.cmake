# The fuzz targets and the libraries each one reads; shared by the libFuzzer build and the
# corpus replay tests.
set(lintaro_fuzz_targets
  request_head_fuzzer
  url_path_fuzzer
  password_fuzzer
  data_file_fuzzer
  xml_element_fuzzer
  upload_part_fuzzer
  upload_writer_fuzzer
  gateway_reply_fuzzer)
set(lintaro_fuzz_libs_request_head_fuzzer lintaro_connection)
set(lintaro_fuzz_libs_url_path_fuzzer lintaro_connection lintaro_catalogue)
set(lintaro_fuzz_libs_password_fuzzer lintaro_server)
set(lintaro_fuzz_libs_data_file_fuzzer lintaro_catalogue)
set(lintaro_fuzz_libs_xml_element_fuzzer lintaro_portmap)
set(lintaro_fuzz_libs_upload_part_fuzzer lintaro_server)
set(lintaro_fuzz_libs_upload_writer_fuzzer lintaro_server)
set(lintaro_fuzz_libs_gateway_reply_fuzzer lintaro_portmap)
