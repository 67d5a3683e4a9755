# Thin wrapper over the CMake presets, for the everyday commands.
.POSIX:
.PHONY: run test archives bench

# Builds the release program and starts the dialogue on this terminal. The
# build speaks only when it fails, so that the question stands alone.
run:
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target userinput >/dev/null || \
		cmake --build --preset release --target userinput
	@./build/release/userinput

# Builds the developer configuration and runs the whole test suite; then
# names each test that was skipped, with its reason.
test:
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug; status=$$?; tests/skipped.sh build/debug/junit.xml; exit $$status

# The release archives for five machines, with SHA256SUMS, in build/archives.
archives:
	cmake --preset archives
	cmake --build --preset archives

# Builds the release and static programs and the benchmarks, and prints the
# figures of bench/README.md.
bench:
	cmake --preset release >/dev/null
	cmake --build --preset release --target userinput
	cmake --preset static >/dev/null
	cmake --build --preset static --target userinput
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	bench/run.sh build/release build/static build/bench
