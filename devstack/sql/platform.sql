-- What the hosted service provides before any migration runs: the API roles, the auth schema with its
-- users table, and the helpers that read the caller's JWT claims. Loaded once into a fresh database by
-- devstack/devstack, as the cluster superuser, in one transaction.

-- Roles are cluster-wide; a reload into a fresh database of the same cluster finds them already there.
do $$
begin
    if not exists (select from pg_roles where rolname = 'anon') then
        create role anon nologin noinherit;
    end if;
    if not exists (select from pg_roles where rolname = 'authenticated') then
        create role authenticated nologin noinherit;
    end if;
    -- The gateway's login. devstack/devstack sets its password (generated per data folder).
    if not exists (select from pg_roles where rolname = 'standin') then
        create role standin login noinherit;
    end if;
end
$$;

-- The gateway switches to the caller's role for every REST request.
grant anon, authenticated to standin;

create schema if not exists auth;

create table if not exists auth.users (
    id uuid primary key default gen_random_uuid(),
    email text unique not null,
    raw_user_meta_data jsonb not null default '{}',
    created_at timestamptz not null default now()
);

-- Claims of the request's access token, as set by the gateway with
-- set_config('request.jwt.claims', <claims json>, true). Nothing is set for anonymous requests.
create or replace function auth.jwt() returns jsonb
    language sql stable
    set search_path = ''
as $$
    select coalesce(nullif(current_setting('request.jwt.claims', true), '')::jsonb, '{}'::jsonb)
$$;

create or replace function auth.uid() returns uuid
    language sql stable
    set search_path = ''
as $$
    select (nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub')::uuid
$$;

create or replace function auth.role() returns text
    language sql stable
    set search_path = ''
as $$
    select nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'role'
$$;

grant usage on schema auth to anon, authenticated, standin;
grant execute on function auth.jwt(), auth.uid(), auth.role() to anon, authenticated, standin;

-- The auth service (the gateway) owns the accounts; devstack/sql/auth_service.sql adds its own tables.
grant select, insert, update on auth.users to standin;

grant usage on schema public to anon, authenticated;
