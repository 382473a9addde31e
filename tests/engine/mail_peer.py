"""A mail server on loopback for the mail tests, following the PythonPeer contract.

    mail_peer.py OUT USER PASSWORD

Each mail it accepts is written to OUT/<n>.json as {"from", "to", "content"}. Logins other than USER with
PASSWORD are refused.
"""

import asyncio
import json
import os
import sys

from aiosmtpd.smtp import SMTP, AuthResult

out, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()


class Keep:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        Keep.count += 1
        mail = {"from": envelope.mail_from, "to": envelope.rcpt_tos,
                "content": envelope.content.decode("utf-8", "replace")}
        path = os.path.join(out, f"{Keep.count}.json")
        with open(path + ".part", "w") as file:
            json.dump(mail, file)
        os.rename(path + ".part", path)
        return "250 OK"


def check(server, session, envelope, mechanism, login):
    ok = login.login == user and login.password == password
    return AuthResult(success=ok, handled=False)


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(Keep(), authenticator=check, auth_require_tls=False), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
