# What the DOSBox tests share; sourced.  DOSBox runs headless (SDL's dummy
# drivers, no window, no sound), with its own home in a folder of its own
# so that nothing is written to the user's, and always under a timeout: a
# program waiting at the console would never end.
#
# DOSBox's quirks that the tests keep to: names are 8.3 and none is a
# device's (CON, AUX, PRN, NUL, COMn, LPTn); the mounted folder's listing is
# read once, so every file is made before the session starts; DOSBox's shell
# has no FOR, and `if not errorlevel 256` wraps to 0.
#
#   dos_folder DIR PROGRAM...            makes DIR, the folder to mount,
#                                        with the programs, ST.BAT and
#                                        RUN.BAT begun; `step TEXT` adds a
#                                        line to RUN.BAT
#   dosbox_session DIR BATCH [SECONDS]   runs BATCH of DIR in one session,
#                                        with DIR mounted as C:; fails on
#                                        the timeout (60 s by default)
#   errorlevel_batch FILE                writes FILE, a batch that appends
#                                        "%1 <ERRORLEVEL>" to STATUS.TXT
dos_folder() {
  dos_dir=$1
  shift
  mkdir "$dos_dir"
  cp "$@" "$dos_dir/"
  errorlevel_batch "$dos_dir/ST.BAT"
  printf '@echo off\r\n' >"$dos_dir/RUN.BAT"
}
step() { printf '%s\r\n' "$*" >>"$dos_dir/RUN.BAT"; }

dosbox_session() {
  local dir=$1 batch=$2 seconds=${3:-60}
  local home
  home=$(mktemp -d)
  printf '%s\n' '[sdl]' 'output=surface' '[dosbox]' 'machine=svga_s3' '[cpu]' 'core=dynamic' \
    'cycles=fixed 1000000' '[mixer]' 'nosound=true' '[speaker]' 'pcspeaker=false' '[autoexec]' \
    "mount c \"$dir\"" 'c:' "call $batch" 'exit' >"$home/dosbox.conf"
  local status=0
  (cd "$home" && HOME=$home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout "$seconds" dosbox -conf "$home/dosbox.conf" -noconsole >"$home/log" 2>&1) || status=$?
  if [ "$status" != 0 ]; then
    echo "FAIL: DOSBox ended with $status (124: the timeout of $seconds s)"
    tail -5 "$home/log"
  fi
  rm -rf "$home"
  return "$status"
}

# DOSBox's shell has no FOR: the ERRORLEVEL is found by `if errorlevel N`
# from 255 down, the first that holds being the value.
errorlevel_batch() {
  {
    printf '@echo off\r\n'
    for ((i = 255; i >= 0; i--)); do printf 'if errorlevel %d goto L%d\r\n' "$i" "$i"; done
    for ((i = 255; i >= 0; i--)); do printf ':L%d\r\necho %%1 %d>>STATUS.TXT\r\ngoto end\r\n' "$i" "$i"; done
    printf ':end\r\n'
  } >"$1"
}
