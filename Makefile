# Thin wrapper over the CMake presets, for the two everyday commands.
.POSIX:
.PHONY: run test

# Builds the release program and starts the dialogue on this terminal.
run:
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target userinput -- --quiet
	@./build/release/userinput

# Builds the developer configuration and runs the whole test suite.
test:
	cmake --preset debug
	cmake --build --preset debug
	ctest --preset debug
