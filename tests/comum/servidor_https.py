#!/usr/bin/env python3
"""The HTTPS contract's stand-in server, shared by every back end (the Windows one reaches it from Wine).

One port per certificate of certificados/ ("servidor", "outro-nome", "outra-ca-servidor"), on
127.0.0.1, and "recusa", bound and never listening, so a connection there is refused; its first line
on standard output is their ports as JSON. Each port takes TLS directly, or a CONNECT first (as a
proxy does) and TLS inside it. It runs until its standard input ends.

Every route sits under /s/<session>/, so cases sharing one server never see each other's requests:
  ok                  200 {"ok":true}
  status/<n>          n with "<html>"
  para/<n>?local=<l>  n with Location: l (decoded)
  laco                302 back to itself
  corpo/<n>           200 with n bytes and their Content-Length
  pedacos/<n>         200 with n bytes in chunks, no Content-Length
  parado              nothing, until the client goes
  meio                headers for 1000 bytes and 10 of them, then nothing until the client goes
  fecha               closes without an answer as soon as the request's head arrived
  registro            JSON: every request of the session that reached any port (not this one)
A request line in absolute form (what Wine's WinHTTP sends inside a tunnel) is taken as its path, as
HTTP/1.1 servers must, and logged as that path.
"""
import json
import os
import socket
import ssl
import sys
import threading
import urllib.parse

PASTA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "certificados")
CERTIFICADOS = ("servidor", "outro-nome", "outra-ca-servidor")

trava = threading.Lock()
registro = []


def ler_cabeca(conexao, inicio=b""):
    dados = inicio
    while b"\r\n\r\n" not in dados:
        pedaco = conexao.recv(65536)
        if not pedaco:
            return None, b""
        dados += pedaco
        if len(dados) > 1 << 20:
            return None, b""
    cabeca, resto = dados.split(b"\r\n\r\n", 1)
    return cabeca.decode("latin-1"), resto


def esperar_o_fim(conexao):
    try:
        while conexao.recv(65536):
            pass
    except OSError:
        pass


def responder(conexao, status, corpo=b"", cabecalhos=()):
    linhas = [f"HTTP/1.1 {status} X", f"Content-Length: {len(corpo)}", "Connection: close"]
    linhas += [f"{k}: {v}" for k, v in cabecalhos]
    conexao.sendall(("\r\n".join(linhas) + "\r\n\r\n").encode("latin-1") + corpo)


def atender(conexao, certificado):
    cabeca, resto = ler_cabeca(conexao)
    if cabeca is None:
        return
    linhas = cabeca.split("\r\n")
    verbo, alvo = linhas[0].split(" ")[:2]
    cabecalhos = [[k, v.strip()] for k, v in (l.split(":", 1) for l in linhas[1:] if ":" in l)]
    partes = urllib.parse.urlsplit(alvo)
    if partes.scheme:
        partes = urllib.parse.urlsplit(urllib.parse.urlunsplit(("", "", partes.path, partes.query, "")))
    alvo = partes.path + ("?" + partes.query if partes.query else "")
    caminho = partes.path.split("/")
    if len(caminho) < 4 or caminho[1] != "s":
        responder(conexao, 404)
        return
    sessao, rota = caminho[2], caminho[3:]
    if rota == ["fecha"]:
        conexao.close()
        with trava:
            registro.append({"sessao": sessao, "certificado": certificado, "verbo": verbo, "alvo": alvo,
                             "cabecalhos": cabecalhos, "corpo": ""})
        return
    tamanho = next((int(v) for k, v in cabecalhos if k.lower() == "content-length"), 0)
    corpo = resto
    while len(corpo) < tamanho:
        pedaco = conexao.recv(65536)
        if not pedaco:
            return
        corpo += pedaco
    if rota == ["registro"]:
        with trava:
            meus = [r for r in registro if r["sessao"] == sessao]
        responder(conexao, 200, json.dumps(meus).encode())
        return
    with trava:
        registro.append({"sessao": sessao, "certificado": certificado, "verbo": verbo, "alvo": alvo,
                         "cabecalhos": cabecalhos, "corpo": corpo.decode("utf-8", "replace")})
    consulta = urllib.parse.parse_qs(partes.query)
    if rota == ["ok"]:
        responder(conexao, 200, b'{"ok":true}')
    elif len(rota) == 2 and rota[0] == "status":
        responder(conexao, int(rota[1]), b"<html>")
    elif len(rota) == 2 and rota[0] == "para":
        responder(conexao, int(rota[1]), b"", [("Location", consulta.get("local", [""])[0])])
    elif rota == ["laco"]:
        responder(conexao, 302, b"", [("Location", partes.path)])
    elif len(rota) == 2 and rota[0] == "corpo":
        responder(conexao, 200, b"x" * int(rota[1]))
    elif len(rota) == 2 and rota[0] == "pedacos":
        n = int(rota[1])
        conexao.sendall(b"HTTP/1.1 200 X\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
        while n > 0:
            k = min(n, 65536)
            conexao.sendall(b"%x\r\n" % k + b"x" * k + b"\r\n")
            n -= k
        conexao.sendall(b"0\r\n\r\n")
    elif rota == ["parado"]:
        esperar_o_fim(conexao)
    elif rota == ["meio"]:
        conexao.sendall(b"HTTP/1.1 200 X\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + b"m" * 10)
        esperar_o_fim(conexao)
    else:
        responder(conexao, 404)


def conexao(bruta, contexto, certificado):
    try:
        inicio = bruta.recv(8, socket.MSG_PEEK)
        if inicio.startswith(b"CONNECT"):
            cabeca, resto = ler_cabeca(bruta)
            if cabeca is None or resto:
                return
            bruta.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        segura = contexto.wrap_socket(bruta, server_side=True)
        try:
            atender(segura, certificado)
        finally:
            segura.close()
    except (OSError, ssl.SSLError, ValueError):
        pass
    finally:
        bruta.close()


def escutar(soquete, contexto, certificado):
    while True:
        bruta, _ = soquete.accept()
        threading.Thread(target=conexao, args=(bruta, contexto, certificado), daemon=True).start()


def main():
    portas = {}
    for nome in CERTIFICADOS:
        contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexto.load_cert_chain(os.path.join(PASTA, nome + ".pem"), os.path.join(PASTA, nome + ".key"))
        soquete = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        soquete.bind(("127.0.0.1", 0))
        soquete.listen(64)
        portas[nome] = soquete.getsockname()[1]
        threading.Thread(target=escutar, args=(soquete, contexto, nome), daemon=True).start()
    recusa = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    recusa.bind(("127.0.0.1", 0))
    portas["recusa"] = recusa.getsockname()[1]
    print(json.dumps(portas), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
