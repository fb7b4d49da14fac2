# gsensor's sources, for the cross build and the native one.

# Parsing, checking, the commands' logic and their output: no Windows header. The
# native fuzz targets and tests link these.
set(HALVIK_CLI_CORE_SOURCES
    Arguments.cpp
    BoundSession.cpp
    CalibrateCommand.cpp
    CaptureCommand.cpp
    CaptureOutput.cpp
    CaptureRate.cpp
    Console.cpp
    FieldNames.cpp
    FieldOutput.cpp
    FifoCapture.cpp
    FifoSampling.cpp
    FormatOption.cpp
    GetCommand.cpp
    Labels.cpp
    OffsetCalibration.cpp
    PacingClock.cpp
    PlotPalette.cpp
    PlotScale.cpp
    RegisterKeeper.cpp
    RegisterSetFile.cpp
    RestMeasurement.cpp
    ResultText.cpp
    SampleUnits.cpp
    SelfTestCommand.cpp
    SelfTestLimits.cpp
    SensorFormat.cpp
    SetCommand.cpp
    StopSignal.cpp
    SvgPlot.cpp
    WatchCommand.cpp
    WatchWriter.cpp
    WriteCommand.cpp)

# The command table and the commands that only the whole program links: no Windows
# header either, but no native binary needs them.
set(HALVIK_CLI_PROGRAM_SOURCES
    CommandLine.cpp
    Commands.cpp
    DumpCommand.cpp
    InfoCommand.cpp
    InitCommand.cpp
    LoadCommand.cpp
    ReadCommand.cpp)

# The library's exports behind SensorBus.
set(HALVIK_CLI_LIBRARY_BUS_SOURCES LibrarySensorBus.cpp)

# The entry point and what meets Windows: the console's Ctrl+C, the bus lock's mutex.
set(HALVIK_CLI_MAIN_SOURCES
    gsensor_main.cpp
    ConsoleInterrupt.cpp
    MutexBusLockProbe.cpp)

# The live scope's folder lists its own.
include(${CMAKE_CURRENT_LIST_DIR}/scope/sources.cmake)

foreach(sources IN ITEMS HALVIK_CLI_CORE_SOURCES HALVIK_CLI_PROGRAM_SOURCES HALVIK_CLI_LIBRARY_BUS_SOURCES
                         HALVIK_CLI_MAIN_SOURCES)
    list(TRANSFORM ${sources} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()
