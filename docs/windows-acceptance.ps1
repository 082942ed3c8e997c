# The unattended steps of docs/windows-acceptance.md, on a real Windows 10 or
# 11 computer with a device plugged in. Run from an administrator PowerShell:
#   powershell -ExecutionPolicy Bypass -File windows-acceptance.ps1 `
#     -Setup tarnwick-VERSION-setup.exe -OldSetup tarnwick-OLD-setup.exe -Firmware Lorvo.cyacd
# Writes windows-acceptance-<time>.log beside itself; ends with exit code 1
# when a step failed. Saved as UTF-8 with a byte order mark, so that Windows
# PowerShell 5.1 reads the names outside ASCII right.
param(
  [Parameter(Mandatory)] [string] $Setup,
  [Parameter(Mandatory)] [string] $OldSetup,
  [Parameter(Mandatory)] [string] $Firmware
)
$ErrorActionPreference = 'Stop'
$log = Join-Path $PSScriptRoot ("windows-acceptance-{0:yyyyMMdd-HHmmss}.log" -f (Get-Date))
Start-Transcript -Path $log | Out-Null
$failed = 0
function Check([string] $what, [bool] $ok) {
  if ($ok) { Write-Host "PASS $what" } else { Write-Host "FAIL $what"; $script:failed++ }
}
function Run([string] $program, [string[]] $arguments) {
  $p = Start-Process -FilePath $program -ArgumentList $arguments -Wait -PassThru -NoNewWindow
  return $p.ExitCode
}

$os = Get-CimInstance Win32_OperatingSystem
Write-Host "Windows $($os.Version) ($($os.Caption)), build $($os.BuildNumber)"

# 1. The installer's signature.
$signature = Get-AuthenticodeSignature $Setup
Check "installer signature: $($signature.Status), $($signature.SignerCertificate.Subject)" `
  ($signature.Status -eq 'Valid' -and $null -ne $signature.TimeStamperCertificate)

# 2. The old release, then this one over it, silently.
Check "old release installs" ((Run $OldSetup @('/S')) -eq 0)
$folder = (Get-ItemProperty 'HKLM:\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick').InstallLocation
$old = (Get-Item (Join-Path $folder 'tarnwick.exe')).VersionInfo.ProductVersion
$code = Run $Setup @('/S')
Check "upgrade installs (exit code $code; 3010 asks for a restart)" ($code -eq 0 -or $code -eq 3010)
$new = (Get-Item (Join-Path $folder 'tarnwick.exe')).VersionInfo.ProductVersion
Check "upgrade replaced $old by $new in $folder" ($new -ne $old)
foreach ($file in 'tarnwick.exe', 'tarnwick-console.exe', 'tarnwick-flash.exe', 'libcybtldr.dll') {
  $s = Get-AuthenticodeSignature (Join-Path $folder $file)
  Check "$file signature: $($s.Status)" ($s.Status -eq 'Valid')
}
$drivers = pnputil /enum-drivers | Out-String
Check "driver package in the store" ($drivers -match 'Ostrel')

# 4. tarnwick-flash.
$flash = Join-Path $folder 'tarnwick-flash.exe'
Check "tarnwick-flash list" ((Run $flash @('list')) -eq 0)
Check "tarnwick-flash --json info" ((Run $flash @('--json', 'info', "`"$Firmware`"")) -eq 0)
Check "tarnwick-flash info of a missing Lorvō.cyacd: exit code 2" `
  ((Run $flash @('info', 'Lorvō.cyacd')) -eq 2)
Check "tarnwick-flash program --restart" ((Run $flash @('program', "`"$Firmware`"", '--restart')) -eq 0)

# 5. A folder outside ASCII with planted DLLs.
$planted = Join-Path $env:USERPROFILE 'Downloads\固件 Jösé'
New-Item -ItemType Directory -Force $planted | Out-Null
Copy-Item (Join-Path $folder '*.exe') $planted
Copy-Item $Firmware (Join-Path $planted 'Lorvo.cyacd')
foreach ($dll in 'hid.dll', 'winusb.dll', 'setupapi.dll', 'libcybtldr.dll') {
  Copy-Item "$env:WINDIR\System32\version.dll" (Join-Path $planted $dll)
}
$copy = Join-Path $planted 'tarnwick-flash.exe'
Check "tarnwick-flash in '$planted' reads its file" `
  ((Run $copy @('--json', 'info', "`"$(Join-Path $planted 'Lorvo.cyacd')`"")) -eq 0)
$p = Start-Process -FilePath $copy -ArgumentList @('list') -PassThru -NoNewWindow
Start-Sleep -Milliseconds 300
$loaded = @()
try { $loaded = $p.Modules | Where-Object { $_.FileName -like "$planted*" -and $_.FileName -like '*.dll' } }
catch { }  # ended before its modules could be read: nothing is known
$p.WaitForExit()
Check "no DLL loaded from '$planted' ($($loaded.FileName -join ', '))" ($loaded.Count -eq 0)
Remove-Item -Recurse -Force $planted

# 8. Uninstall.
$code = Run (Join-Path $folder 'uninstall.exe') @('/S')
Start-Sleep -Seconds 3  # the uninstaller goes on from a copy of itself
Check "uninstall (exit code $code) removes $folder" (-not (Test-Path $folder))
Check "uninstall removes the Add/Remove Programs entry" `
  (-not (Test-Path 'HKLM:\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'))
$drivers = pnputil /enum-drivers | Out-String
Check "uninstall removes the driver package" (-not ($drivers -match 'Ostrel'))

Write-Host "$failed failed; transcript in $log. Now the steps for eyes and hands."
Stop-Transcript | Out-Null
exit ([int]($failed -gt 0))
