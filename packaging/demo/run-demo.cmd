@echo off
rem Starts the utility from this folder, beside the simulated sensor.
start "" "%~dp0Halvik_Gsensor_Utility.exe"
