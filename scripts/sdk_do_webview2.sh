#!/usr/bin/env bash
# The WebView2 SDK (NuGet's Microsoft.Web.WebView2, one pinned version) restored by the .NET SDK into
# the Windows build's folder: a small project file written there, `dotnet restore` of it into a
# package folder of the build's own, and the package checked against the digest pinned here and the
# one NuGet wrote beside it. Prints the package's folder (the one holding build/native/include/WebView2.h).
# Use: sdk_do_webview2.sh <build-windows>
set -euo pipefail
build="${1:?uso: sdk_do_webview2.sh <pasta da construção do Windows>}"
PACOTE=Microsoft.Web.WebView2
VERSAO=1.0.4314.35
# The base64 SHA-512 of the .nupkg, as nuget.org publishes it for this version.
SHA512=cOaiVqP3BmQHMnxGpZzANM22tUXgycrisyJHjIGNzIaMsm8iXj7Kx+ceYg+RbYwJtzT009qfcFTocvVLY+ekMw==
falhar() { echo "SDK do WebView2: $*" >&2; exit 1; }

if ! command -v dotnet >/dev/null; then
  falhar "falta o .NET SDK (o comando dotnet), que baixa o pacote $PACOTE $VERSAO do NuGet para a construção do Windows. Instale o pacote dotnet-sdk (o da Microsoft para o Debian) e rode de novo."
fi
mkdir -p "$build/webview2"
build="$(cd "$build" && pwd)"
pacotes="$build/webview2/pacotes"
pasta="$pacotes/$(tr '[:upper:]' '[:lower:]' <<<"$PACOTE")/$VERSAO"
nupkg="$pasta/$(tr '[:upper:]' '[:lower:]' <<<"$PACOTE").$VERSAO.nupkg"

if [ ! -f "$pasta/build/native/include/WebView2.h" ] || [ ! -f "$nupkg.sha512" ]; then
  # A download only: no framework, no assemblies, nothing of the package's MSBuild files runs.
  cat >"$build/webview2/restaurar.csproj" <<PROJETO
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>netstandard2.0</TargetFramework>
    <DisableImplicitFrameworkReferences>true</DisableImplicitFrameworkReferences>
  </PropertyGroup>
  <ItemGroup>
    <PackageDownload Include="$PACOTE" Version="[$VERSAO]" />
  </ItemGroup>
</Project>
PROJETO
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$build/webview2/restaurar.csproj" --packages "$pacotes" >"$build/webview2/restaurar.log" 2>&1 ||
    falhar "o dotnet restore não trouxe $PACOTE $VERSAO (veja $build/webview2/restaurar.log)"
fi
[ -f "$nupkg" ] && [ -f "$nupkg.sha512" ] || falhar "o pacote não ficou em $pasta"
calculado="$(openssl dgst -sha512 -binary "$nupkg" | base64 -w0)"
[ "$calculado" = "$(tr -d '\r\n' <"$nupkg.sha512")" ] ||
  falhar "$nupkg não confere com o SHA-512 que o NuGet gravou ao lado dele: apague $pacotes e rode de novo"
[ "$calculado" = "$SHA512" ] || falhar "$nupkg não é o $PACOTE $VERSAO esperado (SHA-512 $calculado)"
for f in build/native/include/WebView2.h build/native/x64/WebView2Loader.dll LICENSE.txt; do
  [ -f "$pasta/$f" ] || falhar "$pasta/$f ausente no pacote"
done
echo "$pasta"
