# Sourced by the Wine graph scripts: register_filter DLL registers the
# filter's DLL in $WINEPREFIX. Other tests share the prefix; a registration
# made while its wineserver comes or goes can fail at once, so it is tried
# again.
register_filter() {
    local attempt
    for attempt in 1 2 3; do
        timeout 120 wine regsvr32 /s "Z:$1" && return 0
        wineserver -w 2>/dev/null || true
        sleep 2
    done
    return 1
}
