melvo_bench(analytics DEPS melvo_analytics melvo_localservice)
# The upload of 500 rows goes to the tests' events server: the local service's HTTP library
# refuses url-encoded bodies above 8 KiB.
target_sources(bench_analytics PRIVATE ${PROJECT_SOURCE_DIR}/tests/analytics/events_server.cpp)
target_include_directories(bench_analytics PRIVATE ${PROJECT_SOURCE_DIR}/tests/analytics)
target_link_libraries(bench_analytics PRIVATE PkgConfig::CPPHTTPLIB)
